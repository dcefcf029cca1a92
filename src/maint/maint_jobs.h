// Maintenance features reached from the menu, the start tick and the commander.
#pragma once
#include <cstdint>
#include <string>

namespace pio {

void CheckVersion();                                     // commander, TM_VERSION_CHECK
void OfferUpdate(int version, const std::string& text);  // main thread, AM_VERSION_REPLY
void FinishSelfUpdate();                                 // main thread, start tick
void UpdateNgList();                                     // main thread, menu 1043
void LoadNgList();                                       // start-up phase 2, after the settings
bool IsNgSize(std::uint32_t size);                       // any thread

}  // namespace pio
