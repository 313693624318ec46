// The hooks of the editor subsystem that lower layers call, installed once at start-up.
#pragma once

void InstallEditorHooks();
