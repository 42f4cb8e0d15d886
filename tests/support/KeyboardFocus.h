#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillmoor::test {

// Keys go where the keyboard is, as the user's would.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
}

// What a screen reader calls the widget that has the keyboard.
inline QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("(none)");
    // A field's editor stands for the field.
    if (qobject_cast<QLineEdit*>(focus) && focus->parentWidget())
        focus = focus->parentWidget();
    if (!focus->accessibleName().isEmpty())
        return focus->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(focus))
        return button->text();
    return QString::fromLatin1(focus->metaObject()->className());
}

} // namespace quillmoor::test
