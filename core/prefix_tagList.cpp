/*
 * Appends nodes at the tail and takes them from the head, keeping head, tail and count in step. A
 * node is created from a MsgData, linked, dequeued, read with prefix_nodeData and at last released
 * by its taker.
 */
#include "core/prefix_tagList.h"

#include <cstring>
#include <new>

#include "core/TIVLoggerUtility.h"

prefix_tagList* prefix_createList() { return new (std::nothrow) prefix_tagList(); }

void prefix_destroyList(prefix_tagList* list) {
    if (!list) return;
    while (prefix_tagMsgNode* node = list->head) {
        // The head moves on first, because `next` is gone once the node is released.
        list->head = node->next;
        prefix_releaseNode(node);
    }
    delete list;
}

prefix_tagMsgNode* prefix_createNode(const MsgData& data) {
    prefix_tagMsgNode* node = new (std::nothrow) prefix_tagMsgNode();
    if (node) std::memcpy(node->payload, &data, sizeof data);
    return node;
}

void prefix_releaseNode(prefix_tagMsgNode* node) { delete node; }

MsgData prefix_nodeData(const prefix_tagMsgNode* node) {
    MsgData data;
    std::memcpy(&data, node->payload, sizeof data);
    return data;
}

void prefix_appendNode(prefix_tagList* list, prefix_tagMsgNode* node) {
    node->next = nullptr;
    // No tail means an empty list, so the node becomes the head too.
    if (!list->tail) {
        list->head = node;
    } else {
        list->tail->next = node;
    }
    list->tail = node;
    ++list->count;
}

prefix_tagMsgNode* prefix_dequeueNode(prefix_tagList* list, int threadId) {
    TIVDebugMsgFlow("prefix_dequeueNode Message count for thead = %d is = %d", threadId, list->count);
    if (!list->tail || !list->head || list->count < 1) return nullptr;
    prefix_tagMsgNode* node = list->head;
    list->head = node->next;
    node->next = nullptr;
    // When the last node leaves, the tail must be cleared too, or the next append would write into
    // a node its taker may have released.
    if (--list->count == 0) {
        list->head = nullptr;
        list->tail = nullptr;
    }
    return node;
}
