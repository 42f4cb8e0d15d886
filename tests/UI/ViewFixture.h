#pragma once

#include "App/ReadyModel.h"
#include "ThemeFixture.h"
#include "UI/Kit/InputField.h"
#include "UI/Screens/StartPicker.h"

#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillmoor::test {

// A top-level window holding `view`, `width` wide, shown and active (the keyboard goes to it).
inline void showActive(QWidget& view, int width = 320)
{
    view.resize(width, view.heightForWidth(width) > 0 ? view.heightForWidth(width) : view.sizeHint().height());
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
}

// A fixture for the views of the app model, in the default appearance: a signed-out model on
// stand-in services whose saved state holds the test's entries and catalog (modelWith), or a
// signed-in one (ready). The test clock stands at 2025-11-19 10:00 in Berlin.
class ViewTest : public ReadyModelTest {
protected:
    void SetUp() override { resetAppearance(); }
    void TearDown() override { resetAppearance(); }

    // A model whose saved state holds `entries` and `catalog`; started (the state installed) unless
    // `started` is false, in which case start() brings the state in as a change of the model.
    AppModel& modelWith(QList<LocalEntry> entries, Catalog catalog = {},
        std::optional<QDateTime> fixedNow = std::nullopt, bool started = true)
    {
        PersistedState state;
        state.entries = std::move(entries);
        state.catalog = std::move(catalog);
        saveState(state);
        AppDependencies dependencies = m_services.dependencies(false);
        dependencies.fixedNow = fixedNow;
        m_model = std::make_unique<AppModel>(dependencies, m_notifier);
        if (started)
            m_model->start();
        return *m_model;
    }

    // Moves the test clock on, running the timers that fall due on the way.
    void advance(std::chrono::milliseconds by) { m_services.scheduler->advance(by); }

    QDateTime ago(qint64 seconds) const { return now().addSecs(-seconds); }

    // The picker opened on the model as the ready screen opens it, in an active window, once it
    // has put the keyboard in its search field (or given up waiting).
    StartPicker& openPicker(AppModel& model)
    {
        model.setShowPicker(true);
        m_picker = std::make_unique<StartPicker>(&model);
        showActive(*m_picker);
        waitUntil([&] { return m_picker->searchField()->isFocused(); });
        return *m_picker;
    }

    std::unique_ptr<StartPicker> m_picker;
};

} // namespace quillmoor::test
