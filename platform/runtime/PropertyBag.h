#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace vb {

// A control's stored design properties, as the windowing runtime keeps them
// for each control of a form. Reading a key that is not stored gives the
// default; writing a value equal to its default removes the key, so the bag
// only holds what differs from the defaults.
class PropertyBag final {
public:
    PropertyBag() = default;
    PropertyBag(std::initializer_list<std::pair<QString, QVariant>> values);

    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = QVariant()) const;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue = QVariant());

    bool contains(const QString &name) const { return values_.contains(name); }
    const QMap<QString, QVariant> &values() const { return values_; }

private:
    QMap<QString, QVariant> values_;
};

// The design data of a form: one bag per control, by control name (with its
// index for control arrays, "Bargraph1(2)"). A form fills it when it creates
// its controls, and each control loads its properties from its own bag.
class FormDesign final {
public:
    PropertyBag &bag(const QString &controlName) { return bags_[controlName]; }
    PropertyBag bag(const QString &controlName) const { return bags_.value(controlName); }

private:
    QMap<QString, PropertyBag> bags_;
};

} // namespace vb
