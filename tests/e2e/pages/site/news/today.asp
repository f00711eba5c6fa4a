<%@ Language=VBScript %>
<html>
<title>Today < tomorrow</title>
<%
Sub Greet()
End Sub
%>
</html>
