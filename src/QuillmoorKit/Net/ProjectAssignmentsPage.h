#pragma once

#include "Net/ProjectAssignmentDTO.h"

#include <QList>

#include <optional>

namespace quillmoor {

class JsonReader;

// One page of the user's project assignments.
struct ProjectAssignmentsPage {
    QList<ProjectAssignmentDTO> projectAssignments; // in server order
    std::optional<qint64> nextPage; // absent on the last page

    static ProjectAssignmentsPage fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const ProjectAssignmentsPage&) const = default;
};

} // namespace quillmoor
