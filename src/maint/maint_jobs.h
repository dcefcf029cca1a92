// Maintenance features reached from the menu, the start tick and the commander.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/status_port.h"

namespace pio {

// What the version server answered.
struct VersionReply {
  enum class Kind {
    Unreached,  // no answer at all (the reason is logged)
    NotAReply,  // an answer that is no version reply: the user is warned (NoVersionReplyText)
    Reply,
  };
  Kind kind = Kind::Unreached;
  int version = 0;
  std::string message;  // shown to the user with the offer
  std::string url;      // where the user may fetch the new version by hand
};
// The warning for a server answer that is no version reply.
extern const char kNoVersionReplyText[];

VersionReply CheckVersion();  // commander, TM_VERSION_CHECK
// Logs where a replied version can be downloaded (after its offer).
void LogDownloadUrl(const VersionReply& reply);
// Whether a replied version is newer than this program: only such a reply is offered.
bool IsNewerVersion(int version);
// Main thread, AM_VERSION_REPLY: offers a newer version and installs it when the user agrees.
// True when the new program has started and this one must close.
bool OfferUpdate(int version, const std::string& text, StatusPort& user);
// Main thread, start tick: the next step of a self-update. True when this program must close.
bool FinishSelfUpdate();
void UpdateNgList();                // main thread, menu 1043
void LoadNgList();                  // start-up phase 2, after the settings
bool IsNgSize(std::uint32_t size);  // any thread

}  // namespace pio
