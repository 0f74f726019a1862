// The program's whole run.
#pragma once

/// Installs the locale, resolves the seven locations, walks them with the user, and releases
/// everything. Returns 0 for every run that reaches its end. Errors it cannot handle (no UTF-8
/// locale, memory exhaustion) leave it as exceptions.
int RunProbe();
