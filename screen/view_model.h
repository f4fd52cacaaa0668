#pragma once

#include "announcement_snapshot.h"
#include "batch_snapshot.h"
#include "page_flags.h"
#include "send_page_view_model.h"

#include <QString>
#include <optional>

class Destination;

// Everything the send screen shows, from the owners' snapshots and the
// link's current destination and device, and from nothing else: the same
// inputs always give the same model.
SendPageViewModel viewModel(const AnnouncementSnapshot& announcement, const BatchSnapshot& batch,
                            const PageFlags& flags, const Destination* destination,
                            const std::optional<QString>& device);
