// SPDX-License-Identifier: BSD-2-Clause
// Prints the command buttons of the bench's main dialog, one label a line,
// in the order they stand in the window (left column top to bottom, then the
// right column), for the manual page. Needs no display: it reads the dialog
// template only.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/resource.h"

int main() {
  const ui::DialogTemplate& dialog = ui::main_dialog_template();
  std::vector<const ui::ControlTemplate*> buttons;
  for (std::size_t i = 0; i < dialog.count; ++i) {
    const ui::ControlTemplate& c = dialog.controls[i];
    if (c.kind == ui::ControlKind::PushButton && c.text) buttons.push_back(&c);
  }
  const auto column = [&](const ui::ControlTemplate* c) { return 2 * c->x >= dialog.cx ? 1 : 0; };
  std::stable_sort(buttons.begin(), buttons.end(), [&](const ui::ControlTemplate* a, const ui::ControlTemplate* b) {
    if (column(a) != column(b)) return column(a) < column(b);
    if (a->y != b->y) return a->y < b->y;
    return a->x < b->x;
  });
  for (const ui::ControlTemplate* c : buttons) std::printf("%s\n", c->text);
  return 0;
}
