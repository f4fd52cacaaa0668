#pragma once

// Points Qt's user-scope settings at a folder of this run's own, removed
// when the process ends. Qt's file dialog remembers its history, last folder
// and header state under "QtProject" there (on Linux in the user's
// ~/.config/QtProject.conf, shared with every other Qt application), and the
// application keeps nothing between runs. Safe to call any number of times;
// call it before the first dialog is made, since a dialog reads its settings
// as it is constructed.
void useScratchSettings();

// Removes the folder now, with what the dialog wrote there. For the end of
// the run, when no settings are written any more.
void removeScratchSettings();
