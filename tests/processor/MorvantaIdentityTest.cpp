#include <gtest/gtest.h>

#include "processor/Morvanta.h"

TEST (MorvantaIdentity, AnswersTheHost)
{
    MORVANTA::Morvanta p;
    EXPECT_EQ (p.getName(), "Plix-562");
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 22);
    EXPECT_EQ (p.getBusCount (false), 11);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getOutputChannelNameFor (0), "MV1");
    EXPECT_EQ (p.getOutputChannelNameFor (21), "MV22");
}

TEST (MorvantaIdentity, RendersFiniteSilenceForAnyBlockSize)
{
    MORVANTA::Morvanta p;
    p.prepareToPlay (48000.0, 512);
    for (int n : { 1, 37, 512, 4096 })
    {
        juce::AudioBuffer<float> buffer (22, n);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 22; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}
