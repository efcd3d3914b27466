// The text variables that read a slide-show object, its picture's metadata, its file, the document
// and the product (%captureyear%, %EXIFModel%, %filename%, %title%, %appname%, ...). Each answers to its names without
// regard to case and needs one interface in the context: the metadata variables IMetaData, the file
// variables IFileReferences, the document variables IDocumentMetaData; the value is empty when the
// context lacks it or the metadata hold no data.
//
// Dates and times are written as the program writes them everywhere: the short date "dd.mm.yyyy"
// and the long time "hh:mm:ss".
//
// Threads: the variables keep no state; a value is read on the thread that owns its context.
#pragma once

#include <functional>
#include <string>

#include "framework/ApplicationInfoInt.h"
#include "framework/TreeInt.h"
#include "framework/VariableImp.h"
#include "platform/HookId.h"

namespace ost {

// Expands the variables inside an object's own text (%text%) in the same context; until one is set,
// the text is answered as it stands. The page layer, which owns the replacement routine, sets it.
using TTextVariableExpander = std::function<std::string(const std::string& text, const Ref<IInterfaceList>& context)>;
inline constexpr THookId kTextVariableExpanderHook{"SetTextVariableExpander"};
void SetTextVariableExpander(TTextVariableExpander expander);
// Expands the variables of an object's own text in Context with the expander (the text as it stands
// without one). While an expansion runs on a thread, %text% answers its object's raw text, which the
// running replacement expands with its own cycle guard: a text that holds %text% shows itself once
// and the expansion ends.
std::string ExpandObjectText(const std::string& text, const Ref<IInterfaceList>& context);

// "dd.mm.yyyy" and "hh:mm:ss" of a day count since 1970-01-01 and seconds of the day.
std::string ShortDateText(std::int64_t days);
std::string LongTimeText(std::int64_t secondsOfDay);

// A variable whose value reads the context's IMetaData.
class TExifVariable : public TVariable {
  OST_CLASS(TExifVariable, TVariable)
 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
};

class TIFilenameVariable : public TVariable {
  OST_CLASS(TIFilenameVariable, TVariable)
 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
 protected:
  // The located file of the context's IFileReferences; "" without one.
  static std::string ContextFileName(const Ref<IInterfaceList>& context);
};

class TIDocumentMetaDataVariable : public TVariable {
  OST_CLASS(TIDocumentMetaDataVariable, TVariable)
 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
};

// A variable of the product information: the context's IApplicationInfo when an item offers one,
// else the one registered with the interface factory. It needs nothing in the context; without any
// product information its value is empty.
class TApplicationInfoVariable : public TVariable {
  OST_CLASS(TApplicationInfoVariable, TVariable)

 protected:
  static Ref<IApplicationInfo> ProductInfo(const Ref<IInterfaceList>& context);
};

// Declares a variable class with its names and value.
#define OST_TEXT_VARIABLE(Name, Parent)                                                     \
  class Name : public Parent {                                                               \
    OST_CLASS(Name, Parent)                                                                  \
   public:                                                                                   \
    Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;                  \
    std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override; \
  };

// The object's text (IStringText), its own variables expanded.
class TITextVariable : public TVariable {
  OST_CLASS(TITextVariable, TVariable)
 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
};

class TIKeywordsVariable : public TVariable {
  OST_CLASS(TIKeywordsVariable, TVariable)
 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
};

// Where the position variable ("position") takes its tree item from, before the context's own.
class IPositionProvider : public IInterface {
  OST_INTERFACE(IInterface, "{AA22265F-67BE-4286-849D-2D70608AE899}")
  // nullptr when there is none.
  virtual Ref<ITreeItem> GetPositionItem() = 0;
};

// The 1-based positions of a tree item from the root, joined with "." ("2.1.3"): the item of the
// context's IPositionProvider when it names one, else the context's tree item.
class TTreeItemPathVariable : public TVariable {
  OST_CLASS(TTreeItemPathVariable, TVariable)
 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
};

OST_TEXT_VARIABLE(TExifCaptureYearVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureMonthVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureDayVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureHourVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureMinuteVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureSecondVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureDateVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCaptureTimeVariable, TExifVariable)
OST_TEXT_VARIABLE(TExifCommentVariable, TExifVariable)
// "EXIF" + every tag name of the EXIF tag table.
OST_TEXT_VARIABLE(TAllEXIFVariable, TExifVariable)
OST_TEXT_VARIABLE(TImageCommentVariable, TExifVariable)
// "IPTC" + every dataset name of the IPTC table.
OST_TEXT_VARIABLE(TAllIPTCVariable, TExifVariable)
OST_TEXT_VARIABLE(TCurrentDateVariable, TVariable)
OST_TEXT_VARIABLE(TCurrentTimeVariable, TVariable)
OST_TEXT_VARIABLE(TFilenameVariable, TIFilenameVariable)
OST_TEXT_VARIABLE(TFileExtensionVariable, TIFilenameVariable)
OST_TEXT_VARIABLE(TFiledateVariable, TIFilenameVariable)
OST_TEXT_VARIABLE(TFilePathVariable, TIFilenameVariable)
// "Erstellt mit " + company + " " + product.
OST_TEXT_VARIABLE(TApplicationInfoCreatorAppVariable, TApplicationInfoVariable)
// The home page's host name.
OST_TEXT_VARIABLE(TApplicationInfoCreatorAppUrlVariable, TApplicationInfoVariable)
// Company + " " + product.
OST_TEXT_VARIABLE(TApplicationInfoAppNameVariable, TApplicationInfoVariable)
OST_TEXT_VARIABLE(TApplicationInfoAppVersionVariable, TApplicationInfoVariable)
OST_TEXT_VARIABLE(TApplicationInfoAppCopyrightVariable, TApplicationInfoVariable)
OST_TEXT_VARIABLE(TDocumentTitleVariable, TIDocumentMetaDataVariable)
OST_TEXT_VARIABLE(TDocumentDescriptionVariable, TIDocumentMetaDataVariable)
OST_TEXT_VARIABLE(TDocumentAuthorVariable, TIDocumentMetaDataVariable)
OST_TEXT_VARIABLE(TDocumentCopyrightVariable, TIDocumentMetaDataVariable)

#undef OST_TEXT_VARIABLE

// Adds one instance of each variable above to the program-wide variable list of the interface
// factory, in their order; nothing without that list.
void RegisterObjectTextVariables();

}  // namespace ost
