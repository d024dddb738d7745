// The elements of a cascade file in OpenCV's XML storage format and the
// numbers in their text, read in one pass over the file: OpenCV's own reader
// (cv::FileStorage) takes about 12 ms for the frontal-face cascade, on the
// critical path of every face search. Elements, text and comments only; an
// element's attributes are skipped. Built once by Parse, then only read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TIVCascadeXml {
public:
    struct Element {
        std::string_view name;
        std::string text;   // the text directly inside, its pieces joined by spaces
        std::vector<Element> children;

        // The first child called `childName`; null when there is none.
        const Element* Child(std::string_view childName) const;
        // The text without the white space around it.
        std::string_view Word() const;
        // The text as numbers separated by white space; false when any piece
        // is not a number.
        bool Numbers(std::vector<double>* numbers) const;
        // The text as one integer; false when it is not one.
        bool Integer(int* value) const;
    };

    // The document's outermost element, read from `document`, which must
    // outlive it (names point into it); null when the text is not well-formed
    // (unclosed or mismatched elements, nesting deeper than 32, stray text
    // after the element).
    static std::unique_ptr<Element> Parse(std::string_view document);
};
