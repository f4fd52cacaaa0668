#pragma once

class QObject;

// Whether `object` is part of a combo box (its popup's view): such views
// keep Qt's own accessible interface, which the combo box's relies on.
bool insideComboBox(const QObject* object);
