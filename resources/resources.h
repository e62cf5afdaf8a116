// The program's own resources: dialog templates 1, 2, 4, 5 and the icon (pointer 199).
#pragma once

// Hands every template and the icon to the window-system layer; call once after WinInitialize.
void RegisterProgramResources();
