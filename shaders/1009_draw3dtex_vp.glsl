// 3D textured: positions through the model-view-projection matrix.
void main()
{
    gl_Position = vec4(vinPosition, 1.0) * ModelViewProjection;
    voutTexCoord = vinTexCoord;
    voutColor = vinColor;
}
