// Every Tesseract function the program calls directly, by its linker name, in one list:
// each one a call of tesseract_library.cpp into the library it opens. A call missing
// here fails to link ("undefined reference to `tesseract::...'"): add its name as `nm -u`
// prints it. Virtual functions are reached through their objects and need no entry;
// anything other than a function (a class's inline destructor brings its vtable) can't
// be reached this way and must not be referred to.
#pragma once

#define ZT_TESSERACT_FUNCTIONS(X)                                                                                 \
    X(_ZN9tesseract11TessBaseAPIC1Ev)                                                                             \
    X(_ZN9tesseract11TessBaseAPI4InitEPKcS2_NS_13OcrEngineModeEPPciPKSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaISC_EESG_b) \
    X(_ZN9tesseract11TessBaseAPI11SetVariableEPKcS2_)                                                             \
    X(_ZN9tesseract11TessBaseAPI14SetPageSegModeENS_11PageSegModeE)                                               \
    X(_ZN9tesseract11TessBaseAPI19SetSourceResolutionEi)                                                          \
    X(_ZN9tesseract11TessBaseAPI8SetImageEPKhiiii)                                                                \
    X(_ZN9tesseract11TessBaseAPI9RecognizeEPNS_10ETEXT_DESCE)                                                     \
    X(_ZN9tesseract11TessBaseAPI11GetIteratorEv)                                                                  \
    X(_ZN9tesseract11TessBaseAPI5ClearEv)                                                                         \
    X(_ZNK9tesseract12PageIterator11BoundingBoxENS_17PageIteratorLevelEPiS2_S2_S2_)                               \
    X(_ZNK9tesseract12PageIterator11OrientationEPNS_11OrientationEPNS_16WritingDirectionEPNS_13TextlineOrderEPf)  \
    X(_ZNK9tesseract12PageIterator5EmptyENS_17PageIteratorLevelE)
