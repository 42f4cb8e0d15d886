#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace quillmoor::test {

// The child of `parent` named `name`, however deep: views name the children tests reach
// (QObject::objectName) instead of offering getters for them. A missing child fails the test.
template <typename T> T* child(const QObject& parent, const char* name)
{
    T* const found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no child named " << name << " of type " << T::staticMetaObject.className();
    return found;
}

template <typename T> T* child(const QObject* parent, const char* name)
{
    return child<T>(*parent, name);
}

} // namespace quillmoor::test
