/*
 * Checks the fixed answers a host reads from the processor, and that a processor given silence and
 * no MIDI renders finite samples at several block lengths. Each test builds its own Morvanta, so
 * no state passes between them. Only the rendering test calls prepareToPlay; the identity values
 * are expected without it.
 */
#include <gtest/gtest.h>

#include "processor/Morvanta.h"

TEST (MorvantaIdentity, AnswersTheHost)
{
    MORVANTA::Morvanta p;
    EXPECT_EQ (p.getName(), "Plix-562");
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    // 22 channels over 11 output buses works out at two per bus. Names count from one, so index 21
    // is MV22.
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
    // One prepared instance takes these lengths in turn. 4096 is eight times the 512 announced to
    // prepareToPlay, so the announced size must not act as a hard limit.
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

TEST (MorvantaIdentity, NamesItsBuildAndItsChannels)
{
    MORVANTA::Morvanta p;
    EXPECT_EQ (p.getPluginShortName(), "MV");
    EXPECT_EQ (p.getVersionString(), "1.1.3");
    EXPECT_EQ (p.getCopyrightYear(), "2012");
    EXPECT_EQ (p.getProductDescription(), "Multitimbral Polyphonic Synthesizer");
    EXPECT_EQ (p.getBuildDate(), "2015-01-08");
    EXPECT_EQ (p.getBuildRevision(), "C44223E");
    EXPECT_EQ (p.getBuildBranch(), "master");
    EXPECT_TRUE (p.getBuildTag().isEmpty());
    EXPECT_EQ (p.getBuildNumber(), "0");
    EXPECT_EQ (p.getPluginFormatName(), "AU");
    EXPECT_TRUE (p.hasBuildInfo());
    EXPECT_TRUE (p.getBuildInfo().contains ("\r\n***\r\n"));

    EXPECT_EQ (p.getRealtimeQualityParameterIndex(), 253);
    EXPECT_EQ (p.getOfflineQualityParameterIndex(), 254);
    EXPECT_EQ (p.getDefaultRealtimeQualityParameterIndex(), 263);
    EXPECT_EQ (p.getDefaultOfflineQualityParameterIndex(), 264);

    // JUCE marks the per-channel queries as deprecated, so the warning is silenced just around
    // these calls.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::AudioProcessor& host = p;
    EXPECT_EQ (host.getOutputChannelName (0), "MV1");
    EXPECT_EQ (host.getOutputChannelName (21), "MV22");
    EXPECT_TRUE (host.getInputChannelName (0).isEmpty());
    EXPECT_TRUE (host.isOutputChannelStereoPair (3));
    EXPECT_FALSE (host.isInputChannelStereoPair (0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_TRUE (p.silenceInProducesSilenceOut());
}
