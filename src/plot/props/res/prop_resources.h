#pragma once
// What the templates of the property dialogs share: control styles and the registration of a
// template in the application's module.

#include "platform/messages.h"
#include "platform/resources.h"

#include <cstdint>
#include <span>

namespace propres {

inline constexpr std::uint32_t kDialogStyle =
    platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::DS_MODALFRAME;
inline constexpr std::uint32_t kButton = platform::BS_PUSHBUTTON | platform::WS_TABSTOP;
inline constexpr std::uint32_t kDefButton = platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP;
inline constexpr std::uint32_t kCheck = platform::BS_AUTOCHECKBOX | platform::WS_TABSTOP;
inline constexpr std::uint32_t kField =
    platform::ES_AUTOHSCROLL | platform::WS_BORDER | platform::WS_TABSTOP;
inline constexpr std::uint32_t kFirstRadio =
    platform::BS_AUTORADIOBUTTON | platform::WS_GROUP | platform::WS_TABSTOP;
inline constexpr std::uint32_t kList = platform::LBS_NOTIFY | platform::WS_VSCROLL |
                                       platform::WS_HSCROLL | platform::WS_BORDER |
                                       platform::WS_TABSTOP;

// Adds the template to the application's module; returns id. Call once per template (from a
// function-local static).
platform::ResourceId AddTemplate(const platform::ResourceId &id, const char *caption,
                                 platform::Size dlu,
                                 std::span<const platform::ControlSpec> controls);

} // namespace propres
