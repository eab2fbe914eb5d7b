#pragma once

#include "framework/parameters/Parameter.h"

/** The adapter through which a simple control binds to one parameter and
    shows it; refreshed on the message thread. */
class ParameterController : public Parameter::Listener
{
public:
    ParameterController() = default;
    ~ParameterController() override;

    /** Binds once (later calls and null are ignored) and shows the value at once. */
    void attachToParameter (Parameter* parameter);

    Parameter* getParameter() const noexcept { return attachedParameter; }

    void parameterValueChanged (Parameter* parameter) override { updateFromParameter (parameter); }

    /** Show the parameter's current value in the control. */
    virtual void updateFromParameter (Parameter* parameter) = 0;

    /** Set the attached parameter with notification; nothing when unbound. */
    void setParameterIntValue (int value);
    void setParameterBoolValue (bool value);

private:
    Parameter* attachedParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParameterController)
};
