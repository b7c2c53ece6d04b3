#pragma once

// The program's own control classes, module by module, registered with the UI
// library's control factory so layouts can name them.

#include <vector>

#include "ui/builder.h"

namespace app {

std::vector<ui::ControlClass> ProgramControlClasses();

// Registers every class of ProgramControlClasses and the menu's; returns how
// many program classes there are.
int RegisterControlClasses();

}  // namespace app
