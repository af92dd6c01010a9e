#pragma once

// The flows of one read whose own units are still being read, innermost
// last. A column met inside its flow cannot hold the flow yet: asking the
// decoder to share it would only fail, and a failure costs far more than
// this look (a document's every page meets its flow so).

#include <algorithm>
#include <vector>

class TextFlow;

struct FlowsBeingRead {
    std::vector<const TextFlow*> flows;

    bool contains(const TextFlow* flow) const { return std::find(flows.begin(), flows.end(), flow) != flows.end(); }

    // Marks a flow as being read for as long as it lives.
    class Reading {
    public:
        Reading(FlowsBeingRead& list, const TextFlow* flow) : list_(list) { list_.flows.push_back(flow); }
        ~Reading() { list_.flows.pop_back(); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        FlowsBeingRead& list_;
    };
};
