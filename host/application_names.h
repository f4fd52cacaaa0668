#pragma once

// Names the application after its title, "Zelvora Pro · Envio", for what
// the desktop shows of it: the accessibility bus (Qt's bridge names the
// application by its application name), the window list and the
// notifications. Call it right after the application object is made.
//
// Nothing that must keep a fixed name derives it from these: the desktop
// file name is the application id, and the single-instance socket and the
// scratch settings folder have names of their own.
void nameApplication();
