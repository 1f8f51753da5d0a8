/*
 * Each lazy tab is a placeholder page that holds the tab's builder and loader. ensure_tab_built
 * finds that page by index and asks it to build itself. The builder runs on the first call only,
 * and the loader runs on every call.
 */
#include "ui/widgets/lazy_tabs.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace ui {

namespace {

class LazyTabPage : public QWidget {
public:
    LazyTabPage(TabBuilder builder, TabLoader loader)
        : builder_(std::move(builder)), loader_(std::move(loader)) {
        box_ = new QVBoxLayout(this);
        box_->setContentsMargins(0, 0, 0, 0);
    }

    void ensure_built() {
        if (builder_) {
            // Forget the builder first: a builder that opens its own tab again
            // must not build it twice.
            TabBuilder build = std::move(builder_);
            builder_ = nullptr;
            // A null result from the builder leaves the page empty. The builder is already cleared
            // by then, so it is not tried again.
            if (QWidget* contents = build()) box_->addWidget(contents);
        }
        if (loader_) loader_();
    }

private:
    TabBuilder builder_;
    TabLoader loader_;
    QVBoxLayout* box_ = nullptr;
};

}  // namespace

int add_lazy_tab(QTabWidget* tabs, TabBuilder builder, const QString& title, TabLoader loader) {
    auto* page = new LazyTabPage(std::move(builder), std::move(loader));
    return tabs->addTab(page, title);
}

void ensure_tab_built(QTabWidget* tabs, int index) {
    if (!tabs || index < 0) return;
    if (auto* page = dynamic_cast<LazyTabPage*>(tabs->widget(index))) page->ensure_built();
}

}  // namespace ui
