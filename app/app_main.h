#pragma once

class QWidget;

// The app's entry, run once when the host has installed its view container:
// the start-up registration step, then the root as the whole content of
// `frame`. Returns at once; everything else happens in events of the loop.
void appMain(QWidget* frame);

// The start-up registration step alone: installs the host's native
// file-open panel as the panel the send queue uses. A failure is reported
// on the console and start-up goes on.
void registerFilePanel();
