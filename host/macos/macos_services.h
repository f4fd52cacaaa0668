#pragma once

// The Apple-only pieces of the host, in host/macos/*.mm.

#include <QByteArray>
#include <QString>
#include <optional>

struct PlatformServices;

// Security-scoped bookmark access for dropped files (the sandbox allows a
// dropped file to be read only between a granted start and its stop).
void registerBookmarkAccess(PlatformServices& services);

// The bookmark of a dropped file, made while the drop's sandbox extension
// still covers it; none when the system refuses one.
std::optional<QByteArray> bookmarkFor(const QString& path);

// Gives the application delegate that Qt installs the two answers the host
// owes AppKit: end with the last window, and secure restorable state.
void installDelegateAnswers();
