#pragma once

#include <QCoreApplication>

namespace quillmoor {

// The one application-wide instance of a desktop setting the views follow (ColorScheme,
// ReduceMotion): made on first use, owned by the application. Environment tells the widgets when
// it changes.
template <typename Setting> Setting& sharedSetting()
{
    static Setting* const instance = new Setting(QCoreApplication::instance());
    return *instance;
}

} // namespace quillmoor
