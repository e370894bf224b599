#pragma once

#include "toolkit/toolkit.h"

namespace toolkit {

// Builds the form from the description its class publishes: its design properties, a control
// for each object on it, each in the field of its name, and each event bound to the handler
// of its name. Makes no native window and raises no event. Throws DescriptionError, naming the
// line and the culprit, for a description that cannot be read or does not match the class:
// an unknown class, field, handler or property, a missing property, a bad value, or a field
// of the class that no object fills.
void BuildForm(TForm& form, const TFormClass& formClass);

}  // namespace toolkit
