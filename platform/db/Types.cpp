/*
 * Turns field types and dataset states into fixed English words. Neither switch has a default, so
 * a compiler that warns about unhandled enumerators can point out a value added later, while a
 * number outside the enumeration ends at "?".
 */
#include "platform/db/Types.h"

namespace db {

const char* fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::String: return "String";
    case FieldType::Integer: return "Integer";
    case FieldType::Float: return "Float";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Date: return "Date";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Time: return "Time";
    case FieldType::Blob: return "Blob";
    }
    return "?";
}

const char* stateName(DataSetState s) {
    switch (s) {
    case DataSetState::Inactive: return "Inactive";
    case DataSetState::Browse: return "Browse";
    case DataSetState::Edit: return "Edit";
    case DataSetState::Insert: return "Insert";
    case DataSetState::CalcFields: return "CalcFields";
    }
    return "?";
}

} // namespace db
