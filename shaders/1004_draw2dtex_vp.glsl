// 2D textured: clip-space positions, texture coordinate and colour passed on.
void main()
{
    gl_Position = vec4(vinPosition, 1.0);
    voutTexCoord = vinTexCoord;
    voutColor = vinColor;
}
