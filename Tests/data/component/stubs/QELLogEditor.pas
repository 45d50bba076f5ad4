{ Part of the interface-only stand-in of the document API for compiling
  generated units: the declarations all live in QELDefs. }
unit QELLogEditor;

{$mode objfpc}{$H+}

interface

implementation

end.
