// SPDX-License-Identifier: BSD-2-Clause
// A window double for the bench's command tests: records every operation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/window_ops.h"

struct RecordingWindow : bench::WindowOps {
  struct Box {
    std::wstring text, caption;
  };
  std::vector<std::wstring> status;              // every status text, in order
  std::vector<size_t> repaints;                  // status.size() at each repaint-now
  std::vector<Box> boxes;
  std::map<bench::Control, std::wstring> fields;  // texts of the two fields
  std::map<bench::Control, int> limits;

  void set_text(bench::Control control, const std::wstring& text) override {
    if (control == bench::Control::Status) status.push_back(text);
    else fields[control] = text;
  }
  void repaint_status_now() override { repaints.push_back(status.size()); }
  std::wstring get_text(bench::Control control, int max_count) override {
    return fields[control].substr(0, static_cast<size_t>(max_count - 1));
  }
  void limit_text(bench::Control control, int max_chars) override { limits[control] = max_chars; }
  void message_box(const std::wstring& text, const std::wstring& caption) override { boxes.push_back({text, caption}); }

  std::wstring last_status() const { return status.empty() ? L"" : status.back(); }
};
