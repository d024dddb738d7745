// A worker's first-in first-out message queue: linked nodes holding copied MsgData. Owns its
// nodes until dequeued (then the caller releases them). Not locked: the owning TIVOsAL holds
// its mutex around every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/MsgData.h"

// Room a node keeps for its payload; a posted MsgData always fits.
constexpr size_t kMsgNodePayloadBytes = 40;
static_assert(sizeof(MsgData) <= kMsgNodePayloadBytes, "MsgData must fit a queue node");

struct prefix_tagMsgNode {
    unsigned char payload[kMsgNodePayloadBytes];   // the MsgData at its start, the rest zero
    prefix_tagMsgNode* next;
};

struct prefix_tagList {
    prefix_tagMsgNode* head;
    prefix_tagMsgNode* tail;
    int32_t count;
};

// A new, empty queue; null when it cannot be allocated.
prefix_tagList* prefix_createList();
// Releases every node still queued and then the header; null is ignored.
void prefix_destroyList(prefix_tagList* list);

// A new zeroed node carrying a copy of `data`; null when it cannot be allocated.
prefix_tagMsgNode* prefix_createNode(const MsgData& data);
void prefix_releaseNode(prefix_tagMsgNode* node);
MsgData prefix_nodeData(const prefix_tagMsgNode* node);

// Links `node` after the tail and counts it.
void prefix_appendNode(prefix_tagList* list, prefix_tagMsgNode* node);
// Unlinks and returns the head node; null when the queue is empty or
// inconsistent (no head, no tail or a count below 1). `threadId` is for the log.
prefix_tagMsgNode* prefix_dequeueNode(prefix_tagList* list, int threadId);
