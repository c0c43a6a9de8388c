#pragma once
// A scripted prompter for the range import against the real office: before it answers the
// prompt "Bitte ... markieren", it marks the next range in the newest document whose URL ends
// as given, through a connection of its own to the same office (the document is hidden: the
// tests start the office headless).

#include "exchange/spreadsheet/spreadsheet_app.h"
#include "platform/automation.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

class MarkingPrompts : public uitest::Prompts {
public:
  std::vector<std::string> ranges; // "A1:C4", in order
  std::string file = ".xlsx";      // the end of the workbook's URL
  int MessageBox(platform::Window *owner, std::string_view text, std::string_view caption,
                 unsigned type) override {
    if (caption == "Excel Arbeitsmappe einlesen" && text.rfind("Bitte", 0) == 0 &&
        !ranges.empty()) {
      Mark(ranges.front());
      ranges.erase(ranges.begin());
    }
    return ScriptedPrompter::MessageBox(owner, text, caption, type);
  }

private:
  void Mark(const std::string &range) {
    using platform::ObjectRef;
    using platform::Variant;
    try {
      ObjectRef manager =
          platform::CreateAutomationObject("com.sun.star.ServiceManager", CalcBridgeOptions());
      ObjectRef desktop =
          manager.Call("createInstance", {Variant::Text("com.sun.star.frame.Desktop")})
              .ObjectValue();
      ObjectRef all =
          desktop.Call("getComponents").ObjectValue().Call("createEnumeration").ObjectValue();
      ObjectRef document;
      while (all.Call("hasMoreElements").BoolValue()) {
        ObjectRef next = all.Call("nextElement").ObjectValue();
        if (next.Call("getURL").TextValue().ends_with(file))
          document = next;
      }
      ObjectRef controller = document.Call("getCurrentController").ObjectValue();
      ObjectRef sheet = controller.Call("getActiveSheet").ObjectValue();
      ObjectRef cells = sheet.Call("getCellRangeByName", {Variant::Text(range)}).ObjectValue();
      controller.Call("select", {Variant::Object(cells)});
    } catch (const std::exception &e) {
      ADD_FAILURE() << "marking " << range << ": " << e.what();
    }
  }
};
