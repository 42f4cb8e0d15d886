#pragma once

#include "Net/NamedRef.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

class JsonReader;

// One project the user is assigned to, with the tasks of that assignment.
struct ProjectAssignmentDTO {
    struct ProjectRef {
        qint64 id = 0;
        QString name;
        std::optional<QString> code;

        static ProjectRef fromJson(const JsonReader& reader); // throws JsonError
        bool operator==(const ProjectRef&) const = default;
    };

    struct TaskAssignment {
        qint64 id = 0; // the assignment's own id; the task's id is task.id
        bool billable = false;
        bool isActive = false;
        NamedRef task;

        static TaskAssignment fromJson(const JsonReader& reader); // throws JsonError
        bool operator==(const TaskAssignment&) const = default;
    };

    qint64 id = 0; // the assignment's own id
    bool isActive = false;
    ProjectRef project;
    NamedRef client;
    QList<TaskAssignment> taskAssignments; // in server order

    static ProjectAssignmentDTO fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const ProjectAssignmentDTO&) const = default;
};

} // namespace quillmoor
