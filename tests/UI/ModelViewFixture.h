#pragma once

#include "App/ModelFixtures.h"
#include "ThemeFixture.h"

#include <QAbstractButton>
#include <QTest>

namespace quillmoor::test {

// A view test on an app model with stand-in services, in the light scheme with motion.
class ModelViewTest : public ModelTest {
protected:
    void SetUp() override { resetAppearance(); }
    void TearDown() override { resetAppearance(); }

    static void resetAppearance()
    {
        ColorScheme::shared().setScheme(ColorScheme::Scheme::Light);
        ReduceMotion::shared().setOn(false);
    }

    // A left click in the middle of the button, sized as it asks when it has no size yet.
    static void click(QAbstractButton* button)
    {
        if (button->size().isEmpty() || !button->isVisible())
            button->resize(button->sizeHint());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

} // namespace quillmoor::test
