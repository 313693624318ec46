// The hooks of the SQL editor subsystem that lower layers call: installed once at start-up.
#pragma once

void InstallEditorHooks();
