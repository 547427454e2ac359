#pragma once
// Data types of fields and parameters, dataset states and update kinds.
#include <string>

namespace db {

enum class FieldType {
    Unknown,
    String,  // text, varchar, char and every type without a closer match (json, uuid...)
    Integer, // smallint, integer, bigint
    Float,   // numeric, real, double precision
    Boolean,
    Date,     // date (no time of day)
    DateTime, // timestamp, timestamptz
    Time,     // time of day
    Blob,     // bytea
};

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

enum class UpdateKind { Modify, Insert, Delete };

const char* fieldTypeName(FieldType t);
const char* stateName(DataSetState s);

} // namespace db
