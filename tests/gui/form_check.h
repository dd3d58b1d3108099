/*
 * Test helper that checks a built form against a list of expected controls, each found by object
 * name and matched on class, shown text and geometry in its parent.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace corvane::testing {

// One control of a form: its name, its kind, its text and its place in its parent.
struct ControlFact {
    const char* name;
    const char* kind;
    const char* text;  // nullptr: not checked
    QRect place;
};

// Tries label, button, line edit, then group box title, in that order; any other kind gives an
// empty string.
inline QString TextOf(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    return {};
}

inline void ExpectControls(const QWidget* form, std::initializer_list<ControlFact> facts) {
    for (const ControlFact& fact : facts) {
        const QString name = QString::fromUtf8(fact.name);
        const QList<QWidget*> found = form->findChildren<QWidget*>(name);
        // ASSERT returns from this helper only, so a missing or duplicated name skips the
        // remaining facts while the calling test goes on.
        ASSERT_EQ(found.size(), 1) << fact.name;
        const QWidget* control = found.front();
        EXPECT_TRUE(control->inherits(fact.kind))
            << fact.name << " is " << control->metaObject()->className();
        if (fact.text != nullptr) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(fact.text)) << fact.name;
        }
        EXPECT_EQ(control->geometry(), fact.place) << fact.name;
    }
}

}  // namespace corvane::testing
