// The Qt main dialog as a screen reader reads it: the tree of accessible
// objects under its window, each with its role, name and value, and the
// labels tied to the fields they name.
#include "DialogFixture.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One object of the tree, as a screen reader announces it.
struct Announced {
    // Kept so a test can later ask the object for its state and relations, not just the text read
    // during the walk.
    QAccessibleInterface* object;
    QAccessible::Role role;
    std::string name;
    std::string value;
};

// Depth-first, each parent before its children; a null or invalid object is skipped together with
// everything under it.
void Walk(QAccessibleInterface* object, std::vector<Announced>& into) {
    if (!object || !object->isValid()) return;
    into.push_back({object, object->role(), object->text(QAccessible::Name).toStdString(),
                    object->text(QAccessible::Value).toStdString()});
    for (int i = 0; i < object->childCount(); ++i) Walk(object->child(i), into);
}

class DialogForScreenReaders : public DialogFixture {
protected:
    void SetUp() override {
        Open();
        // The tree is gathered once, after Open has shown and activated the dialog, and each test
        // reads this snapshot.
        Walk(QAccessible::queryAccessibleInterface(dialog.get()), tree);
        ASSERT_FALSE(tree.empty());
    }

    // Returns the first match in walk order, or null when none has both this role and this name.
    const Announced* Find(QAccessible::Role role, const std::string& name) const {
        for (const Announced& object : tree)
            if (object.role == role && object.name == name) return &object;
        return nullptr;
    }

    std::vector<Announced> tree;
};

TEST_F(DialogForScreenReaders, EveryControlAPersonUsesHasAName) {
    std::vector<std::string> unnamed;
    for (const Announced& object : tree) {
        const QAccessible::State state = object.object->state();
        // Progress bars count even though they take no focus, since a screen reader still reads
        // them.
        const bool used = state.focusable || object.role == QAccessible::ProgressBar;
        // Controls flagged invisible are left out; each unnamed one is listed by role number and
        // value so a failure shows which control it is.
        if (used && !state.invisible && object.name.empty())
            unnamed.push_back("role " + std::to_string(object.role) + " holding \"" + object.value + "\"");
    }
    EXPECT_THAT(unnamed, IsEmpty());
}

TEST_F(DialogForScreenReaders, TheSerialNumberFieldIsNamedByItsLabel) {
    // Looking the field up by its label's text and then checking the Label relation proves the
    // label is actually tied to it, not just that the texts match.
    const Announced* field = Find(QAccessible::EditableText, "Serial Number:");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, "02C0A7");
    const auto labels = field->object->relations(QAccessible::Label);
    // Exactly one label must point at the field.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), "Serial Number:");
}

TEST_F(DialogForScreenReaders, TheAddressControlIsNamedByItsLabelAndEachFieldByItsPlace) {
    const Announced* control = nullptr;
    for (const Announced& object : tree)
        if (object.name == "IP Address:" && object.role != QAccessible::StaticText) control = &object;
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->object->relations(QAccessible::Label).size(), 1);

    std::vector<std::pair<std::string, std::string>> fields;
    for (int i = 0; i < control->object->childCount(); ++i) {
        QAccessibleInterface* child = control->object->child(i);
        // Children with other roles are skipped, so only the four editable fields are compared, in
        // child order.
        if (child->role() == QAccessible::EditableText)
            fields.emplace_back(child->text(QAccessible::Name).toStdString(),
                                child->text(QAccessible::Value).toStdString());
    }
    EXPECT_THAT(fields, ElementsAre(std::pair{"field 1 of 4", "192"}, std::pair{"field 2 of 4", "168"},
                                    std::pair{"field 3 of 4", "5"}, std::pair{"field 4 of 4", "0"}));
}

TEST_F(DialogForScreenReaders, TheProgressBarHasAName) {
    EXPECT_NE(Find(QAccessible::ProgressBar, "Assignment progress"), nullptr);
}

}  // namespace
