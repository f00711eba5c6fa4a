<%@ Language=VBScript %>
<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">
<html>
<head>
<title>Orders</title>
<%
Function FormatPrice(amount)
  FormatPrice = FormatCurrency(amount, 2)
End Function

Sub WriteRow(name, amount)
  Response.Write "<tr><td>" & name & "</td><td>" & FormatPrice(amount) & "</td></tr>"
End Sub
%>
<script runat="server" language="JavaScript">
function orderTotal(items) {
  var total = 0;
  for (var i = 0; i < items.length; i++) total += items[i].price;
  return total;
}
</script>
</head>
<body>
<table>
<% WriteRow "Coffee", 2.5 %>
</table>
<p>Served at <%= Now() %></p>
</body>
</html>
