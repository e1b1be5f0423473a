// The hooks through which libraries low in the order ask the program for
// what only the layers above them know: each library owns its hook (a query
// or a small interface) and the program sets it once at start-up, over the
// panel and the services that answer it.
#pragma once

class Panel;

namespace ProgramHooks {

// Before the project loads; the panel outlives the program's services.
void install(Panel& panel);

} // namespace ProgramHooks
