#pragma once

class QListWidget;

// Sets `list` up as one of the send screen's lists of text lines: rows with
// a divider between them, nothing to select or focus, scrolled by the pixel
// and never sideways, on the card's surface with the screen's thin scroll
// bar. The result list and the list of files not sent look alike by it.
void setUpLineList(QListWidget& list);
