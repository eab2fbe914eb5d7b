#include "editor/BasePluginEditor.h"

BasePluginEditor::BasePluginEditor (BasePlugin& owner)
    : plugin (owner)
{
    setSize (640, 400);
}

BasePluginEditor::~BasePluginEditor()
{
    stopTimer();
}

std::unique_ptr<juce::XmlElement> BasePluginEditor::createStateXml() const
{
    return std::make_unique<juce::XmlElement> (getStateTagName());
}

void BasePluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
