#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/** Constant tables that depend only on the sample rate, built once per process and rate and
    shared, read-only, by every instance: the first instance to prepare at a rate builds them,
    every later one (a host scanning, loading a project, re-creating an instance on prepare)
    gets the same object. Tag keeps the caches of different users apart; Key is the rate, or
    whatever else decides the tables with it. Built under a lock, never on the audio thread; a
    process meets only a handful of rates, so entries stay (and pointers into them stay valid). */
template <typename Tag, typename Table, typename Key = double>
class SharedRateTables
{
public:
    template <typename Build>
    static const Table& get (const Key& key, Build&& build)
    {
        static std::mutex lock;
        static std::vector<std::pair<Key, std::unique_ptr<const Table>>> entries;

        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& entry : entries)
            if (entry.first == key)
                return *entry.second;

        entries.emplace_back (key, std::make_unique<const Table> (build (key)));
        return *entries.back().second;
    }
};
