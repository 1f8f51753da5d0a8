#pragma once

// Tabs whose contents are built the first time they are opened.
//
//   add_lazy_tab(tabs, [this] { return build_history(); }, i18n::tr("x.history"),
//                [this] { load_history(); });
//   ... after the last tab:
//   connect(tabs, &QTabWidget::currentChanged, this, [tabs](int i) { ui::ensure_tab_built(tabs, i);
//   });
//
// Connect the change handler only after the last tab is added: adding the
// first tab already announces a change. Builders may run in any order, so none
// may rely on another having run.

#include <QString>

#include <functional>

class QTabWidget;
class QWidget;

namespace ui {

using TabBuilder = std::function<QWidget*()>;
using TabLoader = std::function<void()>;

// Adds an empty holder page that remembers the builder and the optional
// loader; returns the tab's index.
int add_lazy_tab(QTabWidget* tabs, TabBuilder builder, const QString& title, TabLoader loader = {});

// Builds the page at `index` if it has not been built yet (once, even when
// called again), then runs its loader (on every call). Nothing for a negative
// index, a missing page or a page that was not added lazily.
void ensure_tab_built(QTabWidget* tabs, int index);

}  // namespace ui
