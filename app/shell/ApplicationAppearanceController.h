#pragma once

#include "app/preferences/QuellmarchAppearance.h"

#include <QMetaObject>
#include <QObject>
#include <optional>

class PreferencesStore;

// Makes the whole app follow the appearance setting: the system's look,
// always light or always dark. Applies the stored value when built and every
// later change (a repeat of the same value is applied once).
class ApplicationAppearanceController final : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationAppearanceController(PreferencesStore& preferences, QObject* parent = nullptr);
    ~ApplicationAppearanceController() override;

    // Sets the design kit's mode; the app palette and every window follow.
    static void apply(QuellmarchAppearance appearance);

private:
    void deliver(QuellmarchAppearance appearance);

    QMetaObject::Connection m_subscription;
    std::optional<QuellmarchAppearance> m_last;
};
