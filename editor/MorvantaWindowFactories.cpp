#include "editor/MorvantaEditor.h"

namespace MORVANTA
{
    // Each window joins here once its part of the editor exists; until then
    // the editor simply goes without it.
    MorvantaEditor::WindowFactories MorvantaEditor::defaultWindowFactories()
    {
        return {};
    }
}
