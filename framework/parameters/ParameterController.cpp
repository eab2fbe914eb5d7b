/*
 * Ties a control to one parameter: attaching registers it as a controller, and the destructor
 * takes it out again.
 */
#include "framework/parameters/ParameterController.h"

ParameterController::~ParameterController()
{
    // The parameter holds a raw pointer to this object, so it must outlive the binding.
    if (attachedParameter != nullptr)
        attachedParameter->removeController (this);
}

void ParameterController::attachToParameter (Parameter* parameter)
{
    if (attachedParameter != nullptr || parameter == nullptr)
        return;

    // Stored before the first refresh, so that an updateFromParameter override can already use
    // getParameter.
    attachedParameter = parameter;
    parameter->addController (this);
    parameterValueChanged (parameter);
}

void ParameterController::setParameterIntValue (int value)
{
    if (attachedParameter != nullptr)
        attachedParameter->setIntValue (value, true);
}

void ParameterController::setParameterBoolValue (bool value)
{
    if (attachedParameter != nullptr)
        attachedParameter->setBoolValue (value, true);
}
