// The typewriter: shows the message state's text character by character,
// breaks lines under the no-break rules and holds a task at a message end
// until the reader advances. Not built yet: text/typewriter_standin.cpp
// holds no task.
#pragma once

namespace vt {

struct TaskContext;

// The message step of a task, made by the scheduler in every pass; acts
// only while the task's waitsForMessage is set.
void StepMessage(TaskContext* ctx);

}  // namespace vt
